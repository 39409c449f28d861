// Search, filters and overview of the library.
export * from "./library-query";
export * from "./date-pill";
export * from "./filter-pills";
export * from "./query-conditions";
export * from "./item-search";
export * from "./meaning-search";
export * from "./library-counts";
