// A sidebar collection's tooltip: its name, its item count and up to four of its items' pictures,
// read when the tooltip opens.
import { useQuery } from "@tanstack/react-query";
import { listCollectionPreviews } from "../../library/repositories/collection-repository";
import { useLibraryContext } from "../../library/library-context";
import { resolvedAddress } from "../cards/card-support";
import { itemPictureAddress } from "../cards/item-picture";
import { itemCountText } from "./sidebar-rules";

export const TOOLTIP_PREVIEWS = 4;

export function CollectionTooltip({ id, name, count }: { id: string; name: string; count: number }) {
  const { library } = useLibraryContext();
  const services = library.services;
  const previews = useQuery({
    queryKey: ["item-previews", "sidebar", id],
    queryFn: () => listCollectionPreviews(services!.items, [id], TOOLTIP_PREVIEWS * 3),
    enabled: services !== null && count > 0,
    staleTime: 30_000,
  });
  const pictures = (previews.data?.get(id) ?? [])
    .map((item) => {
      const src = resolvedAddress(item, itemPictureAddress(item));
      return src ? { id: item.id, src } : null;
    })
    .filter((picture): picture is { id: string; src: string } => picture !== null)
    .slice(0, TOOLTIP_PREVIEWS);
  return (
    <div data-collection-tooltip className="flex flex-col gap-1">
      <span className="font-semibold">{name}</span>
      <span className="text-ink/65">{itemCountText(count)}</span>
      {pictures.length > 0 ? (
        <span className="mt-1 flex gap-1">
          {pictures.map((picture) => (
            <img key={picture.id} src={picture.src} alt="" referrerPolicy="no-referrer" className="size-10 rounded-md object-cover ring-1 ring-ink/10" />
          ))}
        </span>
      ) : null}
    </div>
  );
}
