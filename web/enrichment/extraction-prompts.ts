// The page prompts of content extraction: an opening line, the page evidence, the kind's
// extraction rules and the summary block. `{{pageEvidence}}` takes the evidence text.
import type { ExtractionKind } from "./page-evidence";

export function summaryBlock(kind: string): string[] {
  return [
    `- Write summary as a plain one-to-two sentence TL;DR of what this ${kind} is and why it matters to a reader, using only the page evidence.`,
    "- Keep summary under 440 characters. Use a neutral tone without marketing language or superlatives the page does not support.",
    `- Start summary with the substance itself. Never open it with "This ${kind}", "The ${kind}", or "In this".`,
    `- Return null for summary only when the page gives too little to say what the ${kind} is.`,
  ];
}

function pagePrompt(opening: string, rules: string[], kind: string): string {
  return [opening, "", "## Page evidence", "{{pageEvidence}}", "", "## Extraction rules", ...rules, ...summaryBlock(kind)].join("\n");
}

const ONLY_FACTS = "- Use only facts present in the page evidence. Never invent missing metadata.";

const ARTICLE_RULES = [
  ONLY_FACTS,
  "- Preserve the complete main article in its original order and meaning.",
  "- Do not summarize, shorten, paraphrase, or add a conclusion inside the Markdown. The TL;DR belongs only in the summary field.",
  "- Exclude the title, byline, publication, and date from the Markdown because they have separate fields.",
  "- Return clean Markdown without raw HTML or Markdown images.",
  "",
  "## Removing everything that isn't the article",
  "Sites mix ads, promotions and links to their other pages into the article, often between its paragraphs. Keep only the article's own text; remove everything else, wherever it appears:",
  "- Ads, sponsored and affiliate blocks, advertisement labels and promotions.",
  '- Links and teasers to other articles, such as "Read more", "Also read", "Related", "Recommended", "Trending", "Most popular" or "You may also like", including a lone headline that only links elsewhere.',
  "- Prompts to subscribe, sign up, log in, download an app, follow, share, comment or turn off an ad blocker, and paywall notices.",
  "- Navigation, breadcrumbs, menus, tags and category lists, tables of contents, edit links, cookie notices, comment sections, author bios and footers.",
  "- Photo credits and captions of pictures not in the Markdown, citation and footnote markers, and leftover interface text.",
  "When a block's purpose is unclear, keep it only if it continues the article's own text. Never remove part of the article itself, such as a quotation or a paragraph that mentions another source.",
  "",
  "## Formatting the Markdown",
  "The Markdown is read in an app's reader view, so it must read like the original article: separate paragraphs, clear sections, and the page's own emphasis, never one dense block.",
  "- Give every paragraph its own block, separated by one blank line.",
  '- Write section titles as "##" headings and subsections as "###" headings, never as a plain or bold line and never with "#", since the title has its own field.',
  "- Write a heading only when its section has text.",
  "- Keep the page's own bold and italics, and add no emphasis of your own.",
  '- Write lists as Markdown lists ("-" for bulleted, "1." for numbered), quotations as ">" blockquotes and tables as Markdown tables.',
  "- Put a blank line before and after every heading, list, blockquote and table.",
  "",
  "## Other rules",
  "- Write mathematical formulas as LaTeX, inline as \\( … \\) and displayed on their own lines as \\[ … \\], never as plain text or with dollar signs.",
  "- Select one meaningful editorial hero from the numbered image candidates when it matches the article. Return its zero-based index, or null when none is trustworthy.",
  "- Never create or return an image URL.",
  "- Return null for publication, author, or publishedOn when the page does not provide them.",
];

const PRODUCT_RULES = [
  ONLY_FACTS,
  "- The page must describe one specific purchasable item with a concrete numeric price.",
  "- A company homepage, software service, pricing-plan page, category, directory, or marketing website is not a product.",
  "- Preserve the displayed currency and price formatting.",
  "- Extract optional brand, availability, and variant only when the source provides them.",
  "- Select the exact product image and reject logos, category banners, accessories, and recommendations.",
  "- Return the selected image's zero-based candidate index, or null when none is trustworthy. Never create or return an image URL.",
  "- If there is no concrete product price, do not invent one.",
  "- Return null for brand, availability, or variant when the page does not provide them.",
];

const BOOK_RULES = [
  ONLY_FACTS,
  "- Extract the title and any source-backed author, publication year, and page count.",
  "- Select the matching front cover and reject author portraits, logos, banners, and other books. A book result is invalid without its actual cover.",
  "- A candidate you can't see is still a real image. Select it only when its alt text or source clearly makes it this book's cover, such as alt text naming the cover of this title; prefer a cover you can see.",
  "- Return the matching cover's zero-based candidate index. Never create or return an image URL.",
  "- Return null for author, year, or pages when the page does not provide them.",
];

const EVENT_RULES = [
  ONLY_FACTS,
  "- Take one event. When the page lists several dates, take the one its address points to, or else the next one.",
  "- Write every time as the venue's local time with its offset from UTC on that date, like 2026-11-14T21:00:00+00:00. Never move it to another time zone.",
  "- Take dates, times and the venue from the page's structured event data when it has them.",
  "- Select a photo of who or what is on. Reject venue photos, seating plans, sponsor logos and posters made only of text.",
  "- Return the selected image's zero-based candidate index, or null when none is trustworthy. Never create or return an image URL.",
  '- Give price as the standard admission price, short and with its currency, like "£25", "From $40" when prices start there, "€18–30" for a range, or "Free". Leave out fees, VIP packages and the words around it.',
  "- Return null for subtitle, endsAt, venueAddress or price when the page does not provide them.",
];

const QUOTE_RULES = [
  ONLY_FACTS,
  "- Take the page's one main quotation, word for word, without quotation marks around it. Keep its line breaks when it is verse. When the page gives it both in its own script and spelled out for saying it, such as Chinese with its pinyin, keep only its own script.",
  "- Give who said or wrote it, and the book, speech, song or article it comes from, as the page names them.",
  "- Give the quotation's language as a short code like en or pt. When it isn't English, give an English translation, using the page's own when it has one.",
  "- Leave out the page's commentary, tags, likes, related quotes and biography.",
  "- Return null for by, work, or translation when the page does not provide them.",
];

export const extractionPrompts: Record<Exclude<ExtractionKind, "recipe">, string> = {
  article: pagePrompt("You are extracting an article from a page already classified as an article.", ARTICLE_RULES, "article"),
  product: pagePrompt("You are extracting one purchasable product from a page already classified as a product.", PRODUCT_RULES, "product"),
  book: pagePrompt("You are extracting one book from a page already classified as a book.", BOOK_RULES, "book"),
  event: pagePrompt("You are extracting one event from a page already classified as an event.", EVENT_RULES, "event"),
  quote: pagePrompt("You are extracting one quotation from a page already classified as a quote.", QUOTE_RULES, "quote"),
};
