// The window's index-item and embed-item work: the indexer over the shell's fetch, the page
// reader, the GitHub loader and the picture preparation, and the page's refusal mark, cleared
// as the window starts.
import { createImageProcessing } from "../../documents/image-processing";
import { fetch as shellFetch } from "../../pages/shell";
import type { MainWindowJobBodies } from "../main-window-jobs";
import { PageReader } from "../page-reader";
import { GitHubLoader } from "../platforms/github-loader";
import { readPlatformEndpoints } from "../platforms/platform-endpoints";
import { publicAddressesOnly } from "../platforms/public-fetch";
import { embedItemBody } from "./embed-item-job";
import { indexItemBody } from "./index-item-job";
import { ItemIndexer } from "./item-indexer";
import { providerRefusal } from "./provider-refusal";

export function pageIndexingBodies(): MainWindowJobBodies {
  const refusal = providerRefusal();
  refusal.clear();
  const pictures = createImageProcessing();
  // Saved links come from outside: only public hosts are read for their pages.
  const pages = new PageReader({ fetch: publicAddressesOnly(shellFetch) });
  const github = new GitHubLoader({ fetch: shellFetch, apiOrigin: readPlatformEndpoints().githubApi });
  return {
    "index-item": indexItemBody({
      refusal,
      indexerFor: (models) =>
        new ItemIndexer({
          models,
          fetch: shellFetch,
          readPageHtml: async (url) => (await pages.readDocument(url)).html,
          readReadme: (owner, repository, signal) => github.readReadme(owner, repository, { signal }),
          prepareForModel: (bytes, type) => pictures.prepareForModel(bytes, type),
        }),
    }),
    "embed-item": embedItemBody({ refusal }),
  };
}
