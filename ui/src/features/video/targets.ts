export interface StunTarget {
  label: string;
  host: string;
  port: number;
  proto: "udp";
}

export interface PlatformEndpoint {
  label: string;
  host: string;
  port: number;
  proto: string;
}

export interface PlatformTarget {
  id: string;
  label: string;
  endpoints: PlatformEndpoint[];
}

export const VIDEO_CHECK_TARGETS: { stun: StunTarget[]; platforms: PlatformTarget[] } = {
  stun: [
    { label: "Google STUN", host: "stun.l.google.com", port: 19302, proto: "udp" },
    { label: "Cloudflare STUN", host: "stun.cloudflare.com", port: 3478, proto: "udp" },
  ],
  platforms: [
    { id: "zoom", label: "Zoom", endpoints: [{ label: "Zoom web/signaling", host: "zoom.us", port: 443, proto: "tcp" }] },
    {
      id: "teams",
      label: "Microsoft Teams",
      endpoints: [{ label: "Teams signaling", host: "teams.microsoft.com", port: 443, proto: "tcp" }],
    },
    { id: "meet", label: "Google Meet", endpoints: [{ label: "Meet signaling", host: "meet.google.com", port: 443, proto: "tcp" }] },
    { id: "webex", label: "Cisco Webex", endpoints: [{ label: "Webex signaling", host: "webex.com", port: 443, proto: "tcp" }] },
  ],
};
