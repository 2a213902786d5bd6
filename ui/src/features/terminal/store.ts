// What the rest of the application uses of the terminal.
export { checkConnectionImport } from "./importCheck";
export { launchRemediation, RemediationStore } from "./remediation";
export { VaultStore } from "./vaultStore";
