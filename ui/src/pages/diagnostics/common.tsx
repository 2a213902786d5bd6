export { onEnter } from "../../kit";

export const EXAMPLE_DOMAIN = "example.com";

/** A refusal worded as the back end's own (its error table translates it): the call is never made. */
export const refuse = (english: string) => Promise.reject(new Error(english));
