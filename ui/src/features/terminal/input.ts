import i18next from "i18next";
import { errorText } from "../../lib/bridge";
import { terminalWrite } from "./commands";
import { LAYOUT_PANES, PaneStore, type PaneId } from "./panes";

/** Sends typed text to this pane, or with mirroring to every connected visible pane. */
export function deliverInput(pane: PaneId, data: string) {
  const s = PaneStore.getState();
  const targets = s.mirrorInput ? LAYOUT_PANES[s.layout].filter((p) => s.panes[p].connected) : [pane];
  for (const paneId of targets) {
    terminalWrite({ paneId, data }).catch((e) =>
      PaneStore.getState().setSessionError(paneId, i18next.t("terminal.texts.inputNotDelivered", { error: errorText(e) })),
    );
  }
}
