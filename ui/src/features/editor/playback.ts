// Playback of the score: "播放" from the cue, stop back to the cue, the wrap to the start at the
// content end, and rescheduling when the notes, the line or the tempo change while playing.
import { pageAudio, tapPageAudio } from '../../audio/pageAudio';
import { instruments } from '../../core/instruments';
import { soundSegments } from '../../core/leadLine';
import { contentEnd } from '../../core/score';
import {
  playStartBeat,
  positionAt,
  shouldWrap,
  startedTransport,
  stoppedTransport,
  withTempo,
} from '../../core/transport';
import { errorText } from '../../lib/errorText';
import { notify } from '../../lib/notices';
import { EditorSound } from './editorSound';
import { editorStore, type EditorState, patch } from './editorState';

export const sound = new EditorSound(pageAudio);
tapPageAudio(() => sound.peakVoices);

function segmentsOf(state: EditorState) {
  return soundSegments(state.score.notes, instruments[state.prefs.instrument], state.prefs.lead);
}

/** Loads the current instrument's samples; a failure is shown and tried again on next use. */
export function loadSamples(): Promise<boolean> {
  return sound.useInstrument(editorStore.get().prefs.instrument).then(
    () => true,
    (reason: unknown) => {
      notify('error', errorText(reason, '采样加载失败'));
      return false;
    },
  );
}

export function playheadBeat(state: EditorState = editorStore.get()): number {
  return state.transport.isPlaying ? positionAt(state.transport, sound.nowSec()) : state.cueBeat;
}

function startFrom(beat: number): void {
  const state = editorStore.get();
  const transport = startedTransport(state.score.bpm, beat, sound.nowSec() + 0.02);
  patch({ transport });
  sound.play(segmentsOf(state), beat, transport.speed);
}

export async function startPlay(): Promise<void> {
  await sound.unlock();
  if (!(await loadSamples())) return;
  const state = editorStore.get();
  if (state.transport.isPlaying) return;
  startFrom(playStartBeat(state.cueBeat, contentEnd(state.score.notes)));
}

export function stopPlay(): void {
  sound.stop();
  const state = editorStore.get();
  patch({ transport: stoppedTransport(state.score.bpm, state.cueBeat) });
}

export function togglePlay(): void {
  if (editorStore.get().transport.isPlaying) stopPlay();
  else void startPlay();
}

/** Called every animation frame while playing: back to the start at the content end. */
export function followTransport(): void {
  const state = editorStore.get();
  if (!state.transport.isPlaying) return;
  if (shouldWrap(playheadBeat(state), contentEnd(state.score.notes))) startFrom(0);
}

/** Keeps the sound in step with the score while playing. */
editorStore.subscribe(
  (() => {
    let last = editorStore.get();
    return () => {
      const state = editorStore.get();
      const before = last;
      last = state;
      if (!state.transport.isPlaying || !before.transport.isPlaying) return;
      const now = sound.nowSec();
      if (state.score.bpm !== before.score.bpm) {
        const transport = withTempo(state.transport, state.score.bpm, now);
        last = { ...state, transport };
        patch({ transport });
        sound.play(segmentsOf(state), transport.musicBeat, transport.speed, true);
      } else if (state.score.notes !== before.score.notes || state.prefs.lead !== before.prefs.lead) {
        sound.play(segmentsOf(state), positionAt(state.transport, now), state.transport.speed, true);
      }
    };
  })(),
);
