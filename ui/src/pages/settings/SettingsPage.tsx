import { PageStub } from "../../frame/PageStub";

export default function SettingsPage() {
  return <PageStub to="/settings" />;
}
