import { PageStub } from "../../frame/PageStub";

export default function SpeedTest() {
  return <PageStub to="/speed" />;
}
