// Outside services of the IP tools. Tests point these at local hosts.
export const endpoints = {
  /** RIPEstat Data API: "<base>/data/<call>/data.json?resource=..." */
  ripestat: "https://stat.ripe.net",
  /** Public-IP echo: GET "<url>?format=json" answers {"ip": "..."} */
  ipEcho: "https://api.ipify.org",
};

export function setEndpoints(next: Partial<typeof endpoints>): void {
  Object.assign(endpoints, next);
}
