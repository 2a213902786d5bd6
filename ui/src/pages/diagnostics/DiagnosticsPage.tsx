import { DesktopOnly } from "../../frame/DesktopOnly";
import { PageStub } from "../../frame/PageStub";
import { PingPanel } from "../../tools/ping/PingPanel";

export default function DiagnosticsPage() {
  return (
    <PageStub to="/diagnostics">
      <DesktopOnly>
        <PingPanel />
      </DesktopOnly>
    </PageStub>
  );
}
