/* eslint-disable no-control-regex */
// What a terminal sends back by itself when the output it draws asks: device attributes (DA1/DA2),
// status and cursor-position reports (DSR/CPR), colour queries (OSC 4/10/11/12...) and mode reports
// (DECRQM). Drawing kept output again asks those questions again; only these shapes are answers, so
// keys and pastes typed meanwhile pass.
const ANSWERS = [
  /\x1b\[[?>=][\d;]*c/g, // device attributes
  /\x1b\[\??\d+(?:;\d+)*R/g, // cursor position
  /\x1b\[[0-3]n/g, // device status
  /\x1b\]\d+(?:;\d+)?;rgb:[0-9a-fA-F/]+(?:\x07|\x1b\\)/g, // colours
  /\x1b\[\??\d+;\d+\$y/g, // mode reports
];

/** The input with the terminal's own answers taken out. */
export function withoutTerminalAnswers(data: string): string {
  return ANSWERS.reduce((rest, shape) => rest.replace(shape, ""), data);
}
