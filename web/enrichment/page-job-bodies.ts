// The work of the main window's jobs, made once per page with the page's own services.
import { createImageProcessing } from "../documents/image-processing";
import { keepItemMediaBody } from "./keep-item-media";
import type { MainWindowJobBodies } from "./main-window-jobs";
import { readMapsAccess } from "./maps-settings";

export function pageJobBodies(): MainWindowJobBodies {
  const pictures = createImageProcessing();
  return {
    "keep-item-media": keepItemMediaBody({
      prepareForKeeping: (bytes, type) => pictures.prepareForKeeping(bytes, type),
      readMapsAccess: () => readMapsAccess(),
      failedPictureUrls: new Set(),
    }),
  };
}
