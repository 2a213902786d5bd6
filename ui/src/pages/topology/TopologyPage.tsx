import { PageStub } from "../../frame/PageStub";

export default function TopologyPage() {
  return <PageStub to="/topology" />;
}
