// Changing one song's settings from the panel: stored first, then taken by a running preview
// (live for speed, transposition and fold; a restart for melody, bass and tracks) and by a running
// performance (its speed).
import type { Song } from '../../core/song';
import { errorText } from '../../lib/errorText';
import { sendPlaySpeed } from './performance/performance';
import { effectiveSpeed, speedCeiling, writePrefs, type SongPrefsPatch } from '../../lib/songPrefs';
import { changePreviewLive, restartPreview } from './previewController';
import { notify } from '../../lib/notices';

export function changeSetting(song: Song, patch: SongPrefsPatch): void {
  const limited =
    patch.speed === undefined ? patch : { ...patch, speed: Math.min(patch.speed, speedCeiling(song.bpm)) };
  const prefs = writePrefs(song.songId, limited);
  const speed = effectiveSpeed(prefs, song.bpm);
  if ('speed' in limited || 'transpose' in limited || 'octaveFold' in limited) {
    changePreviewLive(song.songId, { speed, transpose: prefs.transpose, octaveFold: prefs.octaveFold });
  }
  if (
    'melodyExtract' in limited ||
    'bassFilterEnabled' in limited ||
    'bassFilterBelow' in limited ||
    'tracks' in limited
  ) {
    restartPreview(song).catch((reason) => notify('error', errorText(reason, '试听失败')));
  }
  if ('speed' in limited) sendPlaySpeed(song.songId, speed);
}
