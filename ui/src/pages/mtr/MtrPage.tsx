import { PageStub } from "../../frame/PageStub";

export default function MtrPage() {
  return <PageStub to="/path" />;
}
