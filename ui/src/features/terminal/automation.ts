import { create } from "zustand";
import { errorText } from "../../lib/bridge";
import { terminalWrite } from "./commands";
import { PaneStore } from "./panes";
import { lineOf, loadStoredScripts, storeScripts, type AutomationScript } from "./scripts";
import { feedExpect, startStep } from "./scriptRunner";

export interface ScriptRun {
  scriptId: string;
  activeStepIndex: number;
  status: "running" | "completed" | "failed";
  error: string | null;
}

interface AutomationState {
  scripts: AutomationScript[];
  scriptState: ScriptRun | null;

  loadScripts: () => void;
  saveScript: (script: AutomationScript) => void;
  deleteScript: (id: string) => void;
  /** Runs the script on the active pane: it types into it and reads its output. */
  runScript: (id: string) => void;
  abortScript: () => void;
}

/** The automation scripts and the one run on the active pane. */
export const AutomationStore = create<AutomationState>((set, get) => {
  // The running script's token (older timers and output are ignored), timer and output seen.
  const runner = { token: 0, timer: null as ReturnType<typeof setTimeout> | null, seen: "" };

  const stopScript = () => {
    runner.token++;
    if (runner.timer) clearTimeout(runner.timer);
    runner.timer = null;
    runner.seen = "";
  };

  const typeLine = (send: string) => {
    const { activePaneId: pane, panes } = PaneStore.getState();
    if (!send || !panes[pane].connected) return;
    terminalWrite({ paneId: pane, data: lineOf(send) }).catch((e) => console.warn("automation write failed:", errorText(e)));
  };

  const fail = (token: number, error: string) => {
    if (token !== runner.token) return;
    stopScript();
    set((s) => (s.scriptState ? { scriptState: { ...s.scriptState, status: "failed", error } } : {}));
  };

  const runningScript = () => {
    const run = get().scriptState;
    if (!run || run.status !== "running") return null;
    return { run, script: get().scripts.find((s) => s.id === run.scriptId) };
  };

  // Walks the running script from its current step; expect steps resume from the pane's output.
  const advance = (token: number) => {
    if (token !== runner.token) return;
    const running = runningScript();
    if (!running) return;
    const { run, script } = running;
    runner.seen = "";
    const next = startStep(script, run.activeStepIndex);
    if (next.kind === "done") set({ scriptState: { ...run, status: "completed" } });
    else if (next.kind === "fail") fail(token, next.error);
    else if (next.kind === "wait")
      runner.timer = setTimeout(() => {
        runner.timer = null;
        if (token !== runner.token) return;
        typeLine(next.send);
        const now = get().scriptState;
        if (now?.scriptId === run.scriptId && now.activeStepIndex === run.activeStepIndex) {
          runner.seen = "";
          set({ scriptState: { ...now, activeStepIndex: now.activeStepIndex + 1 } });
          advance(token);
        }
      }, next.ms);
  };

  const onOutput = (text: string) => {
    const running = runningScript();
    if (!running) return;
    const { run, script } = running;
    const fed = feedExpect(script, run.activeStepIndex, runner.seen, text);
    if (fed.kind === "waiting") runner.seen = fed.seen;
    else if (fed.kind === "fail") fail(runner.token, fed.error);
    else if (fed.kind === "matched") {
      typeLine(fed.send);
      runner.seen = "";
      set({ scriptState: { ...run, activeStepIndex: run.activeStepIndex + 1 } });
      advance(runner.token);
    }
  };

  PaneStore.getState().watch((event) => {
    if (event.kind === "output") {
      if (event.pane === PaneStore.getState().activePaneId) onOutput(event.text);
    } else if (event.kind === "sessionsReset") {
      stopScript();
      set({ scriptState: null });
    }
  });

  return {
    scripts: loadStoredScripts(),
    scriptState: null,

    loadScripts: () => set({ scripts: loadStoredScripts() }),
    saveScript: (script) => {
      const list = get().scripts;
      const scripts = list.some((s) => s.id === script.id) ? list.map((s) => (s.id === script.id ? script : s)) : [...list, script];
      storeScripts(scripts);
      set({ scripts });
    },
    deleteScript: (id) => {
      const scripts = get().scripts.filter((s) => s.id !== id);
      storeScripts(scripts);
      set({ scripts });
      if (get().scriptState?.scriptId === id) get().abortScript();
    },
    runScript: (id) => {
      stopScript();
      set({ scriptState: { scriptId: id, activeStepIndex: 0, status: "running", error: null } });
      advance(runner.token);
    },
    abortScript: () => {
      stopScript();
      set({ scriptState: null });
    },
  };
});
