import { PageStub } from "../../frame/PageStub";

export default function TerminalPage() {
  return <PageStub to="/terminal" />;
}
