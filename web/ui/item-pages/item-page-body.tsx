// The body of an item page by kind; framed kinds sit in a column on the graph paper.
import { useState } from "react";
import type { LibraryItem } from "../../library/repositories/item-rows";
import type { ItemRecord } from "../../library/record/item-record";
import { cn } from "../kit/class-names";
import { CodeMode } from "./code-mode";
import { DocumentFallback, DocumentPage, PdfPage, SheetPage } from "./document-bodies";
import { GridBackdrop } from "./grid-backdrop";
import { documentBodyOf, isFramedBody, pageBodyOf, sourceButtonOf } from "./item-page-rules";
import { CoverPage, LinkPage, OnlineVideoPage, PicturePage, ProductPage, SpotifyPage } from "./media-bodies";
import { EventBody, MapPage, StageBody } from "./pass-bodies";
import { AudioPage, VideoPage } from "./player-bodies";
import { QuotePage } from "./quote-page";
import { quoteItemFields, type PageQuote } from "./quote-page-rules";
import { RecipePage } from "../../recipes/recipe-page";
import { ArticleReader, RecipeReader } from "./reader-bodies";
import { ListEditor, NoteBody } from "./text-bodies";

export interface ItemPageBodyProps {
  item: LibraryItem;
  save(fields: Partial<ItemRecord>): void;
  now: Date;
  dark: boolean;
}

function framedContent({ item, save, now, dark }: ItemPageBodyProps) {
  const content = item.content;
  const source = sourceButtonOf(item);
  switch (content.kind) {
    case "product":
      return <ProductPage item={item} content={content} source={source} />;
    case "spotify":
      return <SpotifyPage item={item} content={content} source={source} />;
    case "video":
      return "videoFile" in content ? <VideoPage item={item} content={content} /> : <OnlineVideoPage item={item} content={content} />;
    case "code":
      return <CodeMode title={item.title} content={content} save={save} />;
    case "list":
      return <ListEditor title={item.title} content={content} save={save} />;
    case "document": {
      const routed = documentBodyOf(content.extension, content.byteSize);
      return <DocumentFallback item={item} content={content} reason={routed.body === "fallback" ? routed.reason : undefined} />;
    }
    case "github":
    case "post":
      return <StageBody item={item} source={source} dark={dark} now={now} />;
    default:
      return null;
  }
}

export function ItemPageBody(props: ItemPageBodyProps) {
  const { item, save, now, dark } = props;
  const content = item.content;
  const body = pageBodyOf(item);
  if (isFramedBody(body)) {
    const centred = body === "code" || body === "stage";
    return (
      <GridBackdrop className={cn("absolute inset-0 overflow-y-auto", body === "list" && "bg-list-paper/40")}>
        <div data-framed-body={body} className={cn("mx-auto flex w-full max-w-[860px] flex-col px-6 py-10", centred && "flex-1 justify-center")}>
          {framedContent(props)}
        </div>
      </GridBackdrop>
    );
  }
  switch (content.kind) {
    case "article":
      return <ArticleReader item={item} content={content} />;
    case "recipe":
      return body === "recipe-page" ? <RecipePage item={item} recipe={content.recipe} /> : <RecipeReader item={item} content={content} />;
    case "event":
      return <EventBody item={item} content={content} now={now} />;
    case "place":
      return <MapPage item={item} content={content} dark={dark} />;
    case "quote":
      return <QuoteBody quote={content.quote} save={save} />;
    case "book":
      return <CoverPage item={item} content={content} />;
    case "image":
      return <PicturePage item={item} content={content} />;
    case "audio":
      return <AudioPage item={item} content={content} />;
    case "note":
      return <NoteBody content={content} save={save} />;
    case "link":
      return <LinkPage item={item} content={content} />;
    case "document": {
      const routed = documentBodyOf(content.extension, content.byteSize);
      if (routed.body === "pdf") return <PdfPage item={item} content={content} />;
      if (routed.body === "sheet") return <SheetPage item={item} content={content} />;
      if (routed.body === "document") return <DocumentPage item={item} content={content} format={routed.format} />;
      return (
        <GridBackdrop className="absolute inset-0 overflow-y-auto">
          <div className="mx-auto flex w-full max-w-[860px] flex-1 flex-col justify-center px-6 py-10">
            <DocumentFallback item={item} content={content} />
          </div>
        </GridBackdrop>
      );
    }
    default:
      return null;
  }
}

// The page keeps the quote it shows, so a save that is still on its way never rewinds the field.
function QuoteBody({ quote, save }: { quote: PageQuote; save: ItemPageBodyProps["save"] }) {
  const [shown, setShown] = useState(quote);
  return (
    <div className="absolute inset-0 overflow-y-auto">
      <QuotePage
        quote={shown}
        onChange={(next) => {
          setShown(next);
          save(quoteItemFields(next));
        }}
      />
    </div>
  );
}
