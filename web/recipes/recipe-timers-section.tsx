// The recipe's timers in its inspector: a "Timers" group with its running and ready counts.
import { InspectorSection } from "../ui/inspector/inspector-frame";
import { useOptionalCookingOverview, useRecipeCooking, type CookedRecipe } from "./recipe-cooking-provider";
import { TimersList } from "./timer-chips";
import { timersDetail } from "./timer-texts";

function SessionTimers({ item, recipe }: { item: { id: string }; recipe: CookedRecipe }) {
  const cooking = useRecipeCooking(item.id, recipe);
  const shown = cooking.timers.filter((timer) => !timer.isSkipped);
  if (shown.length === 0) return null;
  return (
    <InspectorSection title="Timers" detail={timersDetail(shown)}>
      <TimersList timers={shown} actions={cooking.timerActions} />
    </InspectorSection>
  );
}

export function RecipeTimersSection({ item, recipe }: { item: { id: string }; recipe: CookedRecipe }) {
  return useOptionalCookingOverview() ? <SessionTimers item={item} recipe={recipe} /> : null;
}
