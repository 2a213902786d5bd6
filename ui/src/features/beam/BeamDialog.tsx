// Minimal stand-in; the beam feature brings the real dialog.
export function BeamDialog(props: {
  type: string;
  payload: string;
  onClose: () => void;
  onImport: (data: unknown) => void;
}) {
  return (
    <div role="dialog" aria-label="Beam" data-type={props.type}>
      <button type="button" onClick={props.onClose}>
        Close
      </button>
    </div>
  );
}
