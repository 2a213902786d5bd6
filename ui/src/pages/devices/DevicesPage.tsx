import { PageStub } from "../../frame/PageStub";

export default function DevicesPage() {
  return <PageStub to="/devices" />;
}
