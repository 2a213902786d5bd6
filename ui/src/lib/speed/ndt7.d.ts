declare module "@m-lab/ndt7" {
  const ndt7: {
    test(config: Record<string, unknown>, callbacks: Record<string, (data: never) => void>): Promise<number>;
  };
  export default ndt7;
}
