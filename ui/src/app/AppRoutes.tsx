import { lazy } from "react";
import { Navigate, Route, Routes } from "react-router";
import { HealthPage } from "../pages/health/HealthPage";
import SpeedTest from "../features/speed/SpeedTest";
import VideoCheck from "../features/video/VideoCheck";
import { AppShell } from "./AppShell";

// Speed Test and Video Check live in the main bundle but take the same deferred path.
const SpeedTestPage = lazy(async () => ({ default: SpeedTest }));
const VideoCheckPage = lazy(async () => ({ default: VideoCheck }));
const MtrPage = lazy(() => import("../pages/mtr/MtrPage"));
const DiscoveryPage = lazy(() => import("../pages/discovery/DiscoveryPage"));
const DiagnosticsPage = lazy(() => import("../pages/diagnostics/DiagnosticsPage"));
const LanScanPage = lazy(() => import("../pages/lanscan/LanScanPage"));
const DevicesPage = lazy(() => import("../pages/devices/DevicesPage"));
const TopologyPage = lazy(() => import("../pages/topology/TopologyPage"));
const ToolsPage = lazy(() => import("../pages/tools/ToolsPage"));
const TerminalPage = lazy(() => import("../pages/terminal/TerminalPage"));
const InboxPage = lazy(() => import("../pages/inbox/InboxPage"));
const SettingsPage = lazy(() => import("../pages/settings/SettingsPage"));

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<AppShell />}>
        <Route index element={<HealthPage />} />
        <Route path="path" element={<MtrPage />} />
        <Route path="speed" element={<SpeedTestPage />} />
        <Route path="video" element={<VideoCheckPage />} />
        <Route path="discovery" element={<DiscoveryPage />} />
        <Route path="diagnostics" element={<DiagnosticsPage />} />
        <Route path="scan" element={<LanScanPage />} />
        <Route path="devices" element={<DevicesPage />} />
        <Route path="topology" element={<TopologyPage />} />
        <Route path="tools" element={<ToolsPage />} />
        <Route path="terminal" element={<TerminalPage />} />
        <Route path="inbox" element={<InboxPage />} />
        <Route path="settings" element={<SettingsPage />} />
        <Route path="*" element={<Navigate to="/" replace />} />
      </Route>
    </Routes>
  );
}
