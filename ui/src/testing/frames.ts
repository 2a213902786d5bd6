import { act } from "@testing-library/react";

/** Lets the page draw one frame: what a stream delivered before it is then in its store and on screen. */
export const nextFrame = () => act(() => new Promise<void>((done) => requestAnimationFrame(() => done())));
