// The content of a listed item as its card reads it: long texts that a card never shows in full
// are cut in the query to a bounded excerpt. Such a record is marked `contentExcerpt`; whatever
// needs the whole text (an item page, a copy, a write) reads the item again.
import { sql, type SQL } from "drizzle-orm";
import { items } from "../database/schema";
import type { LibraryItem } from "../repositories/item-rows";

/** The most of a note's text a listed record holds, in characters: more than a note card shows. */
export const NOTE_CARD_TEXT = 4_000;
/** The most of a text no card shows (an article's Markdown, a document's text, a transcript). */
export const UNSHOWN_CARD_TEXT = 280;

interface CutText {
  kind: string;
  path: string;
  limit: number;
  // Further values set beside the cut, as json_set pairs.
  also?: SQL;
}

const CUT_TEXTS: readonly CutText[] = [
  { kind: "note", path: "$.note.text", limit: NOTE_CARD_TEXT },
  { kind: "article", path: "$.article.markdown", limit: UNSHOWN_CARD_TEXT },
  { kind: "document", path: "$.text", limit: UNSHOWN_CARD_TEXT },
  // The card shows the transcript's opening; the timed segments belong to the item page.
  { kind: "audio", path: "$.transcript.text", limit: UNSHOWN_CARD_TEXT, also: sql`, '$.transcript.segments', json('[]')` },
];

function isCut({ kind, path, limit }: CutText): SQL {
  return sql`(${items.kind} = ${sql.raw(`'${kind}'`)} AND length(json_extract(${items.contentJson}, ${sql.raw(`'${path}'`)})) > ${sql.raw(String(limit))})`;
}

/** `content_json` with the long texts cut, for the rows of a list. */
export const cardContentJson = sql`CASE ${sql.join(
  CUT_TEXTS.map(
    (cut) =>
      sql`WHEN ${isCut(cut)} THEN json_set(${items.contentJson}, ${sql.raw(`'${cut.path}'`)}, substr(json_extract(${items.contentJson}, ${sql.raw(`'${cut.path}'`)}), 1, ${sql.raw(String(cut.limit))})${cut.also ?? sql``})`,
  ),
  sql` `,
)} ELSE ${items.contentJson} END`.mapWith(items.contentJson);

/** 1 when the row's content was cut. */
export const cardContentCut = sql<number>`CASE WHEN ${sql.join(CUT_TEXTS.map(isCut), sql` OR `)} THEN 1 ELSE 0 END`.mapWith(Number);

/** Whether the listed record holds its content cut for its card. */
export function isContentExcerpt(item: object): boolean {
  return (item as Partial<LibraryItem>).contentExcerpt === true;
}
