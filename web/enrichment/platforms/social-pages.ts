// What the social post readers need of the page reader.
import type { PageDocument } from "../page-reader";

export interface SocialPageReader {
  readDocument(address: string): Promise<PageDocument>;
  readOgTags(address: string): Promise<PageDocument>;
  readText(address: string): Promise<string>;
  readInstagramImage?(document: PageDocument, postUrl: string): Promise<string | undefined>;
}
