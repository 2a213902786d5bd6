import { PageStub } from "../../frame/PageStub";

export function HealthPage() {
  return <PageStub to="/" />;
}
