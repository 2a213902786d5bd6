import { PageStub } from "../../frame/PageStub";

export default function VideoCheck() {
  return <PageStub to="/video" />;
}
