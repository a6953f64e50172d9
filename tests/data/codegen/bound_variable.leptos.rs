<div class="toolbar">
    <div class="chip"></div>
</div>
