import { command, unchecked } from "../../lib/command";

/** Both dialogs answer whether the user went through with it; `title` heads the file dialog. */
export const vaultExportDialog = command<{ title: string }, unknown>("vault_export_dialog", unchecked);
export const vaultImportDialog = command<{ title: string }, unknown>("vault_import_dialog", unchecked);
