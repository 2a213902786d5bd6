import { PageStub } from "../../frame/PageStub";

export default function LanScanPage() {
  return <PageStub to="/scan" />;
}
