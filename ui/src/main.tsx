import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { HashRouter } from "react-router";
import "./fonts";
import "./index.css";
import { AppRoot } from "./app/AppRoot";
import "./lib/stores/mode";
import "./lib/stores/theme";
import "./lib/stores/interfaces";
import { initI18n } from "./i18n";

initI18n();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <HashRouter>
      <AppRoot />
    </HashRouter>
  </StrictMode>,
);
