// The three items a brand-new library starts with: a note from the makers, a photo and a
// checklist of first steps. Fixed ids and times, so two windows that add them at once write the
// same items.
import type { ItemWithFiles } from "./item-repository";
import { newChecklistItem, newItem, newTextItem, withComputedSize, type ItemContext } from "./new-items";

export const welcomeNoteText = `# Welcome to Quarn

Hello, and thank you for giving Quarn a try.

We made Quarn because the things worth keeping tend to scatter: a link in one app, a photo in another, a note somewhere you can no longer remember. Here they all live in one place, in a folder on your own computer.

You don't have to file anything carefully to find it again. Describe what you remember, such as "that orange desk photo" or "the recipe with lemons", and Quarn looks for it by meaning, not only by the exact words.

The checklist beside this note walks you through the first steps. Enjoy keeping things.

— The people who make Quarn
`;

export const welcomePhotoFilePath = "files/original.jpg";
export const welcomePhotoCredit = "Photo made for Quarn.";

const checklistEntries = [
  "Read the welcome note",
  "Save something you want to keep",
  "Write yourself a quick note",
  "Start a collection",
  "Find something by describing it",
  "Open Quarn on your other devices",
];

// The first id is the item's own; every later one is the item's id, a hyphen and 1, 2 and so on.
function welcomeContext(itemId: string, time: Date): ItemContext {
  let drawn = 0;
  return {
    createId: () => (drawn++ === 0 ? itemId : `${itemId}-${drawn - 1}`),
    now: () => time,
  };
}

export function welcomeItems(openedAt: Date, photo: Uint8Array): ItemWithFiles[] {
  const at = (secondsEarlier: number) => new Date(openedAt.getTime() - secondsEarlier * 1000);

  const note = newTextItem("note", welcomeNoteText, welcomeContext("welcome-note", at(0)));

  const photoItem = withComputedSize({
    ...newItem(
      {
        title: "A desk worth saving",
        content: {
          kind: "image",
          src: welcomePhotoFilePath,
          alt: "A desk setup with a monitor showing warm orange stripes, a keyboard and a white chair",
          metadata: { width: 1200, height: 1600, mimeType: "image/jpeg", byteSize: photo.byteLength },
        },
        appearance: { dominantColor: "#d4d5d1", palette: ["#d4d5d1", "#11111a", "#604238", "#b2b1ab", "#bc5b2b"] },
      },
      welcomeContext("welcome-photo", at(1)),
    ),
    note: `Photos, screenshots and videos live here too.\n\n${welcomePhotoCredit}`,
  });

  const checklist = newChecklistItem(
    { title: "Getting started with Quarn", entries: checklistEntries.map((text) => ({ text, checked: false })) },
    welcomeContext("welcome-checklist", at(2)),
  );

  return [
    { item: note, files: [] },
    { item: photoItem, files: [{ path: welcomePhotoFilePath, bytes: photo }] },
    { item: checklist, files: [] },
  ];
}
