import { PageStub } from "../../frame/PageStub";

export default function ToolsPage() {
  return <PageStub to="/tools" />;
}
