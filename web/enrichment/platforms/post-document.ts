// The synthetic page given to the classifier and the recipe reader for a post or a video: an
// article with the title, a byline, one section per labelled part and the post's pictures.
import type { PageDocument } from "../page-reader";

export interface PostDocumentInput {
  url: string;
  platform: string;
  title?: string;
  author?: string;
  publication?: string;
  parts: { label: string; text: string | undefined }[];
  pictures: (string | undefined)[];
}

const DESCRIPTION_LENGTH = 2_000;

function escaped(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

export function postDocument(input: PostDocumentInput): PageDocument {
  const parts = input.parts.flatMap(({ label, text }) => (text !== undefined && text.trim() !== "" ? [{ label, text }] : []));
  const pictures = input.pictures.filter((picture): picture is string => picture !== undefined && picture !== "");
  const byline =
    (input.author ? `${input.platform} post by ${input.author}` : `${input.platform} post`) +
    (input.publication ? `, ${input.publication}` : "");
  const html = [
    "<article>",
    input.title ? `<h1>${escaped(input.title)}</h1>` : "",
    `<p>${escaped(byline)}</p>`,
    ...parts.map(({ label, text }) => `<section><h2>${escaped(label)}</h2><p>${escaped(text).replace(/\r?\n/g, "<br>")}</p></section>`),
    ...pictures.map((src, index) => `<img src="${escaped(src)}" alt="Picture ${index + 1} of the post">`),
    "</article>",
  ].join("");
  const description = parts
    .map(({ label, text }) => `${label}: ${text}`)
    .join("\n\n")
    .slice(0, DESCRIPTION_LENGTH);
  const page: PageDocument["page"] = { url: input.url, siteName: input.platform, structuredTypes: [] };
  if (input.title) page.title = input.title;
  if (description !== "") page.description = description;
  if (input.publication) page.publishedOn = input.publication;
  if (pictures[0]) page.image = { url: pictures[0] };
  return { html, page };
}
