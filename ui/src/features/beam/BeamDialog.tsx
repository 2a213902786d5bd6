// Stand-in until the nearby-sharing dialog lands; same props as the real one.
export function BeamDialog(props: { type: string; payload: string; onClose: () => void; onImport: (data: unknown) => void }) {
  return (
    <div role="dialog" aria-label="Beam" className="fixed inset-0 z-40 flex items-center justify-center bg-black/50">
      <div className="rounded-xl bg-card p-6">
        <button type="button" onClick={props.onClose}>
          Close
        </button>
      </div>
    </div>
  );
}
