// The checks and shapes of a score upload: tags, cover, the form's fields and the answer.
import { cutCodePoints } from '../../logs/redact';
import type { MultipartField } from '../../site/commands';
import { isObject, isOkStatus } from '../../site/envelope';
import type { SongPrefs } from '../../lib/songPrefs';

export const MAX_MIDI_BYTES = 2_097_152;
export const MAX_COVER_BYTES = 5_242_880;
export const MAX_TAGS = 8;
export const TAG_LIMIT = 20;
export const TITLE_LIMIT = 80;
export const DESCRIPTION_LIMIT = 500;

export const COVER_ACCEPT = 'image/jpeg,image/png,image/webp,.jpg,.jpeg,.png,.webp';
const COVER_TYPES = ['image/jpeg', 'image/png', 'image/webp'];
const COVER_NAME = /\.(jpe?g|png|webp)$/i;

/**
 * Adds the text of the tag box: trimmed and cut to 20 code points; text with "," becomes one tag
 * per part. Empty texts and duplicates are dropped; a tag beyond the eighth is refused.
 */
export function addTags(tags: readonly string[], text: string): { tags: string[]; error?: string } {
  const next = [...tags];
  for (const part of text.split(',')) {
    const tag = cutCodePoints(part.trim(), TAG_LIMIT);
    if (tag === '' || next.includes(tag)) continue;
    if (next.length >= MAX_TAGS) return { tags: next, error: `最多 ${MAX_TAGS} 个标签` };
    next.push(tag);
  }
  return { tags: next };
}

/** A chosen cover's content type, or why it cannot be used. */
export function checkCover(cover: { name: string; type: string; size: number }): { mime: string } | { error: string } {
  const typed = COVER_TYPES.includes(cover.type);
  if (!typed && !COVER_NAME.test(cover.name)) return { error: '封面请使用 JPEG、PNG 或 WebP' };
  if (cover.size > MAX_COVER_BYTES) return { error: '封面不能超过 5MB' };
  if (typed) return { mime: cover.type };
  const name = cover.name.toLowerCase();
  return { mime: name.endsWith('.png') ? 'image/png' : name.endsWith('.webp') ? 'image/webp' : 'image/jpeg' };
}

/** The text fields sent with the score. */
export function uploadFields(title: string, description: string, tags: readonly string[]): MultipartField[] {
  const fields: MultipartField[] = [{ name: 'title', value: title.trim().slice(0, TITLE_LIMIT) }];
  const text = cutCodePoints(description.trim(), DESCRIPTION_LIMIT);
  if (text) fields.push({ name: 'description', value: text });
  if (tags.length) fields.push({ name: 'tags', value: tags.join(',') });
  return fields;
}

/** A member of the answer at the top level or inside "data". */
function answerMember(json: unknown, key: string): unknown {
  if (!isObject(json)) return undefined;
  if (json[key] !== undefined && json[key] !== null) return json[key];
  return isObject(json.data) ? json.data[key] : undefined;
}

/** The site took the score when the status is ok and it says success or gives an upload id. */
export function uploadAccepted(status: number, json: unknown): boolean {
  if (!isOkStatus(status)) return false;
  const uploadId = answerMember(json, 'uploadId');
  return (isObject(json) && json.success === true) || (uploadId !== undefined && uploadId !== '');
}

/** The saved bass filter the upload writes into the file (the melody is always extracted), or null. */
export function uploadBassFilter(prefs: SongPrefs): number | null {
  return prefs.bassFilterEnabled && prefs.bassFilterBelow > 0 ? prefs.bassFilterBelow : null;
}
