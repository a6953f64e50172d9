<div class="button">
    <div class="size-small-state-default">
        <p class="label">"Buy"</p>
    </div>
    <div class="size-large-state-hover"></div>
</div>
