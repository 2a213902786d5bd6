import { PageStub } from "../../frame/PageStub";

export default function DiscoveryPage() {
  return <PageStub to="/discovery" />;
}
