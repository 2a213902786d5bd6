// The shape of an automation script: the terminal runs them, health's device fixes are written as them.
export interface ScriptStep {
  id: string;
  type: "expect" | "delay";
  value: string;
  send: string;
}

export interface AutomationScript {
  id: string;
  name: string;
  description: string;
  steps: ScriptStep[];
}
