// A press on the ruler puts the cue under the pointer, and playback, if running, goes on from
// there; the cue follows the pointer until the release.
import { editorStore, patch } from '../editorState';
import { beatAt, type RollContext, type RollGesture, type RollPointer } from './roll';

export function seekGesture(ctx: RollContext, press: RollPointer): RollGesture {
  const seek = (pointer: RollPointer) => {
    const wasPlaying = editorStore.get().transport.isPlaying;
    if (wasPlaying) ctx.transport.stop();
    patch({ cueBeat: Math.max(0, beatAt(ctx, pointer)) });
    if (wasPlaying) void ctx.transport.start();
  };
  seek(press);
  return { autoScroll: false, move: seek, end: () => undefined, cancel: () => undefined };
}
