import { PageStub } from "../../frame/PageStub";

export default function InboxPage() {
  return <PageStub to="/inbox" />;
}
