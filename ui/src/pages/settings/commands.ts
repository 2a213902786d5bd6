import { command, unchecked } from "../../lib/command";

/** Both dialogs answer whether the user went through with it. */
export const vaultExportDialog = command<void, unknown>("vault_export_dialog", unchecked);
export const vaultImportDialog = command<void, unknown>("vault_import_dialog", unchecked);
