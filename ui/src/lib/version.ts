// Set by the build from the repository's VERSION file.
export const APP_VERSION: string = __APP_VERSION__;
