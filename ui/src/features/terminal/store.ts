// What the rest of the application uses of the terminal.
export { checkConnectionImport } from "./importCheck";
export { VaultIdleLock, useVaultIdleLock } from "./idleLock";
export { launchRemediation, RemediationStore, type RemediationRequest } from "./remediation";
export { VaultStore, type ConnectionInput, type ConnectionSummary, type VaultStatus } from "./vaultStore";
