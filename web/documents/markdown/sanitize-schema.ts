// The sanitiser's schema: the GitHub-style default with the elements and classes our document
// view draws. Ids and names the document brings get the clobber prefix, so that they can never
// shadow the page's own globals or elements; in-document links are pointed at the prefixed ids.
import { defaultSchema } from "rehype-sanitize";

type Schema = typeof defaultSchema;

export const CLOBBER_PREFIX = "user-content-";

const markdownClass: [string, RegExp] = ["className", /^markdown-/];
const attributes = defaultSchema.attributes ?? {};

export const markdownSanitizeSchema: Schema = {
  ...defaultSchema,
  clobberPrefix: CLOBBER_PREFIX,
  tagNames: [...(defaultSchema.tagNames ?? []), "svg", "path", "mark", "u"],
  attributes: {
    ...attributes,
    div: [...(attributes.div ?? []), markdownClass],
    p: [...(attributes.p ?? []), markdownClass],
    dl: [...(attributes.dl ?? []), markdownClass],
    svg: [["className", "octicon"], "viewBox", "width", "height", "ariaHidden"],
    path: ["d"],
  },
};
