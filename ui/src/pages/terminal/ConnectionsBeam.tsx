import { BeamDialog } from "../../features/beam/BeamDialog";
import { checkBeamedConnections } from "../../features/terminal/importCheck";

/** Beam for the connection list: what arrives passes the terminal's import check first. */
export function ConnectionsBeam(props: { payload: string; onClose: () => void; onImport: (data: unknown) => void }) {
  return (
    <BeamDialog
      type="connections"
      payload={props.payload}
      onClose={props.onClose}
      onImport={props.onImport}
      checkImport={checkBeamedConnections}
    />
  );
}
