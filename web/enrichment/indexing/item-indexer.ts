// Indexing one item: its evidence and extras (its picture file, its web picture, its page and
// its README, read at the same time with a minute each), then one item.index request.
import type { ImagePart, UserContent } from "ai";
import type { PreparedPicture } from "../../documents/image-processing";
import type { FetchFunction } from "../ai-fetch";
import type { AiModels } from "../ai-models";
import { parseHtmlDocument } from "../html-document";
import { askForObject } from "../structured-answer";
import { fetchWebPicture } from "../web-picture-fetch";
import { itemEvidence, type EvidenceRecord } from "./item-evidence";
import { evidencePromptText, indexAnswerSchema, IndexLimits, indexPrompt } from "./index-prompt";

export const NOTHING_TO_INDEX = "This item isn't indexed, or has nothing to read yet.";

export function extraTimeoutMessage(what: string): string {
  return `Reading ${what} took over 60 seconds.`;
}

export interface IndexResult {
  indexText: string;
  tags: string[];
}

export interface ItemIndexerOptions {
  models: AiModels;
  // The window shell's fetch.
  fetch: FetchFunction;
  readPageHtml(url: string, signal: AbortSignal): Promise<string>;
  readReadme(owner: string, repository: string, signal: AbortSignal): Promise<string | undefined>;
  prepareForModel(bytes: Uint8Array, mediaType?: string): Promise<PreparedPicture>;
  extraTimeoutMs?: number;
  requestTimeoutMs?: number;
}

export type ItemFileReader = (path: string) => Promise<Uint8Array>;

const PAGE_NOISE = "script, style, noscript, svg, nav, footer";

export function pageBodyText(html: string): string {
  const document = parseHtmlDocument(html);
  for (const element of [...document.querySelectorAll(PAGE_NOISE)]) element.remove();
  return (document.body?.textContent ?? "").replace(/\s+/g, " ").trim().slice(0, IndexLimits.extraTextCharacters);
}

// The work, given its own signal, fails with the sentence once the time has passed.
async function withinTime<T>(what: string, ms: number, outer: AbortSignal | undefined, work: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const timer = new AbortController();
  const signal = outer ? AbortSignal.any([outer, timer.signal]) : timer.signal;
  let handle: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    handle = setTimeout(() => {
      const error = new Error(extraTimeoutMessage(what));
      timer.abort(error);
      reject(error);
    }, ms);
  });
  try {
    return await Promise.race([work(signal), late]);
  } finally {
    clearTimeout(handle);
  }
}

const leftOut = <T>(promise: Promise<T> | undefined): Promise<T | undefined> =>
  (promise ?? Promise.resolve(undefined)).catch(() => undefined);

export class ItemIndexer {
  constructor(private readonly options: ItemIndexerOptions) {}

  async indexItem(record: EvidenceRecord, readFile: ItemFileReader, tagNames: readonly string[], signal?: AbortSignal): Promise<IndexResult> {
    const evidence = itemEvidence(record);
    if (!evidence) throw new Error(NOTHING_TO_INDEX);
    const { options } = this;
    const limit = options.extraTimeoutMs ?? IndexLimits.extraTimeoutMs;
    const cut = (text: string | undefined) => text?.slice(0, IndexLimits.extraTextCharacters);

    const file = evidence.filePath
      ? withinTime("its file", limit, signal, async () => {
          const bytes = await readFile(evidence.filePath as string);
          return options.prepareForModel(bytes);
        })
      : undefined;
    const webImage = evidence.imageUrl
      ? withinTime("its web image", limit, signal, async () => {
          const picture = await fetchWebPicture(options.fetch, evidence.imageUrl as string, limit, true);
          return options.prepareForModel(picture.bytes, picture.mediaType);
        })
      : undefined;
    const page = evidence.pageUrl
      ? withinTime("its page", limit, signal, async (inner) => pageBodyText(await options.readPageHtml(evidence.pageUrl as string, inner)))
      : undefined;
    const readme = evidence.readmeOf
      ? withinTime("its README", limit, signal, async (inner) =>
          cut(await options.readReadme(evidence.readmeOf!.owner, evidence.readmeOf!.repository, inner)),
        )
      : undefined;
    // Only the file's failure fails the indexing; the others are left out.
    const [filePicture, webPicture, pageText, readmeText] = await Promise.all([
      file ?? Promise.resolve(undefined),
      leftOut(webImage),
      leftOut(page),
      leftOut(readme),
    ]);

    let attachment: ImagePart | undefined;
    const prepared = filePicture ?? webPicture;
    if (prepared) attachment = { type: "image", image: prepared.bytes, mediaType: prepared.mediaType };
    else if (evidence.imageUrl) attachment = { type: "image", image: new URL(evidence.imageUrl) };

    const text = evidencePromptText(evidence.text, pageText || undefined, readmeText || undefined);
    const content: Exclude<UserContent, string> = [{ type: "text", text: indexPrompt(text, attachment !== undefined, tagNames) }];
    if (attachment) content.push(attachment);
    const timeout = AbortSignal.timeout(options.requestTimeoutMs ?? IndexLimits.requestTimeoutMs);
    const answer = await askForObject(options.models.model("item.index"), {
      schema: indexAnswerSchema,
      name: "item_index",
      messages: [{ role: "user", content }],
      abortSignal: signal ? AbortSignal.any([signal, timeout]) : timeout,
    });
    return { indexText: answer.description, tags: answer.tags.slice(0, IndexLimits.tagCount) };
  }
}
