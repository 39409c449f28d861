// Item display rules: pure functions that turn item content into text for the screen.
export * from "./no-break-space";
export * from "./seeded-random";
export * from "./recipe-text";
export * from "./durations";
export * from "./places";
export * from "./quotes";
export * from "./front-matter";
export * from "./card-text";
