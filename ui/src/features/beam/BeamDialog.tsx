// Placeholder until the beam feature lands; same props as the real dialog.
export function BeamDialog(props: {
  type: string;
  payload: string;
  onClose: () => void;
  onImport: (data: unknown) => void;
}) {
  return (
    <div role="dialog" aria-label="Beam" data-beam-type={props.type}>
      <button type="button" onClick={props.onClose}>
        Close
      </button>
    </div>
  );
}
