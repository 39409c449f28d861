// Joins the fragmented MP4 recordings of one microphone, made one after another, into one
// recording: the first one's header, then every fragment with its decode time moved on past the
// recordings before it and its sequence number continued.

interface Box {
  type: string;
  start: number;
  end: number;
  // Where the box's content starts (after its size and type).
  body: number;
}

function boxesIn(bytes: Uint8Array, start: number, end: number): Box[] | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const boxes: Box[] = [];
  let at = start;
  while (at < end) {
    if (end - at < 8) return null;
    let size = view.getUint32(at);
    let body = at + 8;
    if (size === 1) {
      if (end - at < 16) return null;
      size = Number(view.getBigUint64(at + 8));
      body = at + 16;
    } else if (size === 0) {
      size = end - at;
    }
    if (size < body - at || at + size > end) return null;
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    boxes.push({ type, start: at, end: at + size, body });
    at += size;
  }
  return boxes;
}

function child(bytes: Uint8Array, parent: Box, type: string, skip = 0): Box | undefined {
  return boxesIn(bytes, parent.body + skip, parent.end)?.find((box) => box.type === type);
}

function path(bytes: Uint8Array, from: Box, ...types: string[]): Box | undefined {
  let box: Box | undefined = from;
  for (const type of types) {
    if (!box) return undefined;
    // The sample description box holds its entries after a version, flags and a count.
    box = child(bytes, box, type, box.type === "stsd" ? 8 : 0);
  }
  return box;
}

interface Segment {
  bytes: Uint8Array;
  header: Box[];
  // Each fragment: its moof box and the mdat that follows it.
  fragments: { moof: Box; mdat: Box }[];
  defaultDuration: number;
  sampleDescription: Uint8Array;
}

function readSegment(bytes: Uint8Array): Segment | null {
  const top = boxesIn(bytes, 0, bytes.length);
  if (!top) return null;
  const firstMoof = top.findIndex((box) => box.type === "moof");
  if (firstMoof < 0) return null;
  const header = top.slice(0, firstMoof);
  const moov = header.find((box) => box.type === "moov");
  if (!moov) return null;
  const traks = boxesIn(bytes, moov.body, moov.end)?.filter((box) => box.type === "trak") ?? [];
  if (traks.length !== 1) return null;
  const stsd = path(bytes, traks[0], "mdia", "minf", "stbl", "stsd");
  const trex = path(bytes, moov, "mvex", "trex");
  if (!stsd || !trex || trex.end - trex.body < 24) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const fragments: Segment["fragments"] = [];
  for (let index = firstMoof; index < top.length; index++) {
    const box = top[index];
    // A fragment header not followed by its data describes nothing (the web view repeats the
    // last one when it stops).
    if (box.type === "moof" && top[index + 1]?.type === "mdat") fragments.push({ moof: box, mdat: top[index + 1] });
  }
  return {
    bytes,
    header,
    fragments,
    defaultDuration: view.getUint32(trex.body + 12),
    sampleDescription: bytes.subarray(stsd.start, stsd.end),
  };
}

interface FragmentTimes {
  decodeTime: bigint;
  duration: bigint;
  // Where the decode time and the sequence number are written, and the decode time's width.
  decodeTimeAt: number;
  decodeTimeWide: boolean;
  sequenceAt: number;
}

// Null when the fragment uses absolute data offsets (it could not be moved) or is not one track.
function fragmentTimes(segment: Segment, moof: Box): FragmentTimes | null {
  const { bytes } = segment;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const parts = boxesIn(bytes, moof.body, moof.end);
  const mfhd = parts?.find((box) => box.type === "mfhd");
  const trafs = parts?.filter((box) => box.type === "traf") ?? [];
  if (!mfhd || trafs.length !== 1) return null;
  const traf = boxesIn(bytes, trafs[0].body, trafs[0].end);
  const tfhd = traf?.find((box) => box.type === "tfhd");
  const tfdt = traf?.find((box) => box.type === "tfdt");
  if (!traf || !tfhd || !tfdt) return null;
  const tfhdFlags = view.getUint32(tfhd.body) & 0xffffff;
  if (tfhdFlags & 0x01) return null;
  let defaultDuration = segment.defaultDuration;
  if (tfhdFlags & 0x08) {
    const at = tfhd.body + 8 + (tfhdFlags & 0x02 ? 4 : 0);
    defaultDuration = view.getUint32(at);
  }
  let duration = 0n;
  for (const trun of traf.filter((box) => box.type === "trun")) {
    const flags = view.getUint32(trun.body) & 0xffffff;
    const count = view.getUint32(trun.body + 4);
    let at = trun.body + 8 + (flags & 0x01 ? 4 : 0) + (flags & 0x04 ? 4 : 0);
    const fields = [0x100, 0x200, 0x400, 0x800].filter((flag) => flags & flag).length;
    if (at + count * fields * 4 > trun.end) return null;
    for (let sample = 0; sample < count; sample++) {
      duration += BigInt(flags & 0x100 ? view.getUint32(at) : defaultDuration);
      at += fields * 4;
    }
  }
  const decodeTimeWide = bytes[tfdt.body] === 1;
  const decodeTime = decodeTimeWide ? view.getBigUint64(tfdt.body + 4) : BigInt(view.getUint32(tfdt.body + 4));
  return { decodeTime, duration, decodeTimeAt: tfdt.body + 4, decodeTimeWide, sequenceAt: mfhd.body + 4 };
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((byte, index) => byte === b[index]);
}

// The joined recording, or null when the recordings are not single-track fragmented MP4 of one
// kind of audio.
export function joinFragmentedMp4(recordings: Uint8Array[]): Uint8Array<ArrayBuffer> | null {
  try {
    return joined(recordings);
  } catch (error) {
    // A box shorter than its fields.
    if (error instanceof RangeError) return null;
    throw error;
  }
}

function joined(recordings: Uint8Array[]): Uint8Array<ArrayBuffer> | null {
  const segments: Segment[] = [];
  for (const bytes of recordings) {
    const segment = readSegment(bytes);
    if (!segment || (segments[0] && !sameBytes(segments[0].sampleDescription, segment.sampleDescription))) return null;
    segments.push(segment);
  }
  if (segments.length === 0) return null;
  const first = segments[0];
  const headerEnd = first.header.at(-1)?.end ?? 0;
  const pieces: Uint8Array[] = [first.bytes.subarray(0, headerEnd)];
  let sequence = 0;
  let nextStart: bigint | null = null;
  for (const segment of segments) {
    const times = segment.fragments.map(({ moof }) => fragmentTimes(segment, moof));
    if (times.some((time) => time === null)) return null;
    const known = times as FragmentTimes[];
    const start = known.reduce((least, time) => (time.decodeTime < least ? time.decodeTime : least), known[0]?.decodeTime ?? 0n);
    const shift: bigint = nextStart === null ? 0n : nextStart - start;
    let end: bigint = nextStart ?? start;
    for (const [index, { moof, mdat }] of segment.fragments.entries()) {
      const time = known[index];
      const moved = time.decodeTime + shift;
      if (!time.decodeTimeWide && moved > 0xffffffffn) return null;
      const copy = segment.bytes.slice(moof.start, mdat.end);
      const view = new DataView(copy.buffer);
      if (time.decodeTimeWide) view.setBigUint64(time.decodeTimeAt - moof.start, moved);
      else view.setUint32(time.decodeTimeAt - moof.start, Number(moved));
      view.setUint32(time.sequenceAt - moof.start, ++sequence);
      if (moved + time.duration > end) end = moved + time.duration;
      pieces.push(copy);
    }
    nextStart = end;
  }
  const whole = new Uint8Array(pieces.reduce((total, piece) => total + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}
